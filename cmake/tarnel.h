// The engine's program interface under the package's own name, installed as include/tarnel/tarnel.h:
// a program of the installed package writes #include <tarnel/tarnel.h>.
#pragma once

#include "engine/objects/tarnel.h"
