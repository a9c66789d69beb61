#pragma once
// The save database seen by the crash tests' write probe (WriteProbe.h): when the probe is enabled, the
// save is opened through a thin SQLite file layer that passes every write, truncation and sync of the
// save file and of its journal, and the journal's deletion (the moment a transaction commits), through
// WriteProbe::hit() before doing it. Otherwise the default layer is used and nothing changes.

// The name of the layer to open the save with: the probe layer when the probe is enabled, else null
// (SQLite's default).
const char* saveFileLayer();
