// Opening an AVI or WAV file for the AVI tools: the structural check first, then
// the system's AVI file services.
#pragma once

#include <windows.h>
#include <vfw.h>

#include "avi/avi_check.h"
#include "frame/path.h"

namespace farimg {

// The structural check of the file at `path` (see avi_check.h); Unreadable when
// the file cannot be opened for reading.
AviFault CheckAviPath(const char* path, AviUse use);

// AVIFileOpenA for reading, after the check: a refused file gives
// AVIERR_BADFORMAT, never reaches the system, and is the last refusal
// (frame/refusal.h).
HRESULT OpenCheckedAviFile(PAVIFILE* file, const char* path, AviUse use);

// The frame export's file as the AVI services read it: the file itself, or,
// where the file is cut (see avi_repair.h), its repaired copy, which they read
// in its place. The copy lies in the system's temporary folder (not the frames'
// folder, whose files belong to the host) as "~farimg-<process>-<n>.avi".
struct ExportAviFile {
    PAVIFILE file;
    char copy[kPathSize];  // the copy's path; empty when the file is read itself
};

// OpenCheckedAviFile of the file for the export, through its repaired copy
// where it needs one. A file the check refuses is refused whatever a copy of it
// would hold. Where no copy can be made or opened, the file is read itself.
HRESULT OpenExportAviFile(ExportAviFile* export_, const char* path);

// AVIFileRelease of the file (its streams already released), then the copy
// removed. Safe on a record whose open failed.
void ReleaseExportAviFile(ExportAviFile* export_);

}  // namespace farimg
