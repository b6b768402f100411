#pragma once

// Hands the program's resource tables to the class library, once, before the first window that
// takes its menu bar, accelerator table or fly-over texts from them.
void registerProgramResources();
