// The client bundle's record of the plug-in manager that loaded it. The
// pointer is not reference-counted: the manager outlives the client bundle.
#pragma once

struct IZoetra;

// Stores the manager for the whole process (null clears it).
void InitLibZoetra(IZoetra* manager);
// The stored manager, or null.
IZoetra* GetLibZoetra();
