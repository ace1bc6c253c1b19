// The library frame: the module instance handle and the two path rules that the
// subsystems share.
//
// Module state: every variable that outlives a call. Each exists once per
// process, lives while the library is loaded and is not locked; each is named
// in PascalCase without a prefix and lives in the file that owns it (in an
// unnamed namespace when only that file reads it):
//   InstanceHandle                         frame/instance.cpp
//   LastFileRefusal                        frame/refusal.cpp (through LastRefusal())
//   CaptureHook                            capture/capture_hook.cpp
//   MainWindowHook, MainCommandWindow,     hooks/main_window_hook.cpp
//     MainFocusWindow, HelpFilePath, HelpFilePathFits
//   ViewWindowHook, ViewCommandWindow      hooks/view_window_hook.cpp
//   AniHeader, AniTitle, AniAuthor,        ani/ani_walk.cpp (shared: ani_walk.h)
//     LastAniSteps
//   FrameFileCounter                       ani/icon_frame.cpp (shared: icon_frame.h)
//   FrameCache                             ani/frame_cache.cpp (shared: frame_cache.h)
//   FrameCacheIndex, FrameCacheCount,      ani/frame_cache.cpp
//     FrameCacheMostRecent, FrameCacheLeastRecent, FrameCacheRead,
//     FrameCacheRetired
//   AviStreams                             avi/avi_save.cpp (through StreamTable())
//   XmpSourceFile, XmpOutputCount          extract/xmp.cpp
//   MagickCore (in Magick)                 filters/magickcore_binding.cpp
// Nothing else is kept between calls.
#pragma once

#include <windows.h>

#include "frame/path.h"

namespace farimg {

static_assert(kPathSize == MAX_PATH, "paths are MAX_PATH bytes");

// The library's own module handle, stored at process attach and never changed.
// Hook installers and the print dialog pass it to the system.
HINSTANCE LibraryInstance();
void SetLibraryInstance(HINSTANCE instance);

// Fills `folder` (kPathSize bytes) with the temporary folder: the "pathTemp" value
// of HKCU\Software\Farandole, or the system's temporary path when that value is
// missing, unreadable or empty. Fails only when the key cannot be opened.
bool FindTempFolder(char* folder);

}  // namespace farimg
