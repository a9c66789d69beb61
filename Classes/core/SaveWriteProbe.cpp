/*
 * Wraps SQLite's default file layer in a second one that reports changes to the save file and its
 * journal to eng::WriteProbe and then forwards the call. saveFileLayer() registers the wrapper
 * once, on its first use with the probe enabled. probeOpen() then lays a ProbeFile in the memory
 * SQLite allocated, opens the default layer's file directly behind it and installs kProbeMethods,
 * so that later calls on the file arrive here first. Reads, locks and queries are forwarded
 * without a report.
 */
#include "core/SaveWriteProbe.h"

#include <sqlite3.h>

#include <cstring>

#include "WriteProbe.h"

namespace {

// SQLite sees this as a plain sqlite3_file and the functions below cast the pointer back, so base
// must stay the first member.
struct ProbeFile {
    sqlite3_file base;
    sqlite3_file* real;   // the default layer's file, right behind this struct
    const char* what;     // "app.db" or "app.db-journal" as the probe reports it; null: not watched
};

// Finds SQLite's default layer. The probe layer is registered without becoming the default; if it
// were the default, this lookup would return it and each forwarded call would recurse into itself.
sqlite3_vfs* realLayer() { return sqlite3_vfs_find(nullptr); }

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<ProbeFile*>(f)->real; }

// Files opened with a null name tag, such as other databases or temporary files, pass without a
// report.
void probe(sqlite3_file* f) {
    if (const char* what = reinterpret_cast<ProbeFile*>(f)->what) eng::WriteProbe::hit(what);
}

int probeClose(sqlite3_file* f) {
    sqlite3_file* r = real(f);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    return rc;
}
int probeRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int probeWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    probe(f);
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int probeTruncate(sqlite3_file* f, sqlite3_int64 size) {
    probe(f);
    return real(f)->pMethods->xTruncate(real(f), size);
}
int probeSync(sqlite3_file* f, int flags) {
    probe(f);
    return real(f)->pMethods->xSync(real(f), flags);
}
int probeFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int probeLock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int probeUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int probeCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int probeFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int probeSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int probeDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

// Version 1: no shared memory, so no write-ahead log through this layer (the save keeps its rollback
// journal) and no memory mapping.
const sqlite3_io_methods kProbeMethods = {
    1, probeClose, probeRead, probeWrite, probeTruncate, probeSync, probeFileSize, probeLock, probeUnlock,
    probeCheckReservedLock, probeFileControl, probeSectorSize, probeDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

bool endsWith(const char* name, const char* tail) {
    if (!name) return false;
    const size_t n = std::strlen(name), t = std::strlen(tail);
    return n >= t && std::strcmp(name + n - t, tail) == 0;
}

const char* watchedName(const char* name) {
    // The slash belongs to the tail, so "/x/myapp.db" is not taken for the save. SQLite passes a
    // null name for temporary files; endsWith() answers false for it.
    if (endsWith(name, "/app.db")) return "app.db";
    if (endsWith(name, "/app.db-journal")) return "app.db-journal";
    return nullptr;
}

int probeOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* self = reinterpret_cast<ProbeFile*>(f);
    // self + 1 is the first byte behind the ProbeFile, the room that szOsFile reserves for the
    // default layer in saveFileLayer().
    self->real = reinterpret_cast<sqlite3_file*>(self + 1);
    self->what = watchedName(name);
    // SQLite closes a file whose pMethods is set, even after a failed open. It starts as null and
    // is set below only if the default layer set its own, so the inner file gets its close exactly
    // when it needs one.
    self->base.pMethods = nullptr;
    const int rc = realLayer()->xOpen(realLayer(), name, self->real, flags, outFlags);
    if (self->real->pMethods) self->base.pMethods = &kProbeMethods;
    return rc;
}
int probeDelete(sqlite3_vfs*, const char* name, int syncDir) {
    if (const char* what = watchedName(name)) eng::WriteProbe::hit(what);
    return realLayer()->xDelete(realLayer(), name, syncDir);
}
int probeAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return realLayer()->xAccess(realLayer(), name, flags, out);
}
int probeFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return realLayer()->xFullPathname(realLayer(), name, size, out);
}
void* probeDlOpen(sqlite3_vfs*, const char* name) { return realLayer()->xDlOpen(realLayer(), name); }
void probeDlError(sqlite3_vfs*, int size, char* out) { realLayer()->xDlError(realLayer(), size, out); }
void (*probeDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return realLayer()->xDlSym(realLayer(), handle, symbol);
}
void probeDlClose(sqlite3_vfs*, void* handle) { realLayer()->xDlClose(realLayer(), handle); }
int probeRandomness(sqlite3_vfs*, int size, char* out) { return realLayer()->xRandomness(realLayer(), size, out); }
int probeSleep(sqlite3_vfs*, int microseconds) { return realLayer()->xSleep(realLayer(), microseconds); }
int probeCurrentTime(sqlite3_vfs*, double* out) { return realLayer()->xCurrentTime(realLayer(), out); }
int probeGetLastError(sqlite3_vfs*, int size, char* out) {
    return realLayer()->xGetLastError ? realLayer()->xGetLastError(realLayer(), size, out) : 0;
}
int probeCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return realLayer()->xCurrentTimeInt64(realLayer(), out);
}

const char* const kLayerName = "debtgame-write-probe";

} // namespace

const char* saveFileLayer() {
    // Tested before the static below, so nothing is registered while the probe is off.
    if (!eng::WriteProbe::enabled()) return nullptr;
    static bool registered = [] {
        // SQLite keeps the pointer it is given and makes no copy, so the structure has to live as
        // long as the process.
        static sqlite3_vfs layer;
        sqlite3_vfs* base = realLayer();
        // xCurrentTimeInt64, forwarded above, exists from version 2 of the layer interface on. An
        // older or missing default layer is not wrapped, and the caller gets null.
        if (!base || base->iVersion < 2) return false;
        layer.iVersion = 2;
        // SQLite allocates this many bytes per open file: the ProbeFile and, behind it, the
        // default layer's own structure.
        layer.szOsFile = static_cast<int>(sizeof(ProbeFile)) + base->szOsFile;
        layer.mxPathname = base->mxPathname;
        layer.zName = kLayerName;
        layer.xOpen = probeOpen;
        layer.xDelete = probeDelete;
        layer.xAccess = probeAccess;
        layer.xFullPathname = probeFullPathname;
        layer.xDlOpen = probeDlOpen;
        layer.xDlError = probeDlError;
        layer.xDlSym = probeDlSym;
        layer.xDlClose = probeDlClose;
        layer.xRandomness = probeRandomness;
        layer.xSleep = probeSleep;
        layer.xCurrentTime = probeCurrentTime;
        layer.xGetLastError = probeGetLastError;
        layer.xCurrentTimeInt64 = probeCurrentTimeInt64;
        // The 0 keeps the default layer as the default; the probe is used only by a connection
        // that asks for it by name.
        return sqlite3_vfs_register(&layer, 0) == SQLITE_OK;
    }();
    return registered ? kLayerName : nullptr;
}
