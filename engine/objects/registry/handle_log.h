// The creation and deletion lines that handles write to the debug log while the settings' log
// switches are on.
#pragma once

// Writes the line (" New TPivot") when TGlobal3D::Log_New is set.
void log_handle_new(const char* line);
// Writes the line (" Del TPivot") when TGlobal3D::Log_Del is set.
void log_handle_del(const char* line);
