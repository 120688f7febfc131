// The object layer's start-up: brings every type-level global into its start state once per process.
#pragma once

// Runs once however often it is called; later calls change nothing. Returns 0.
int InitEngineModule();
