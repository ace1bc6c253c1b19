// MagickCore is bound at its first call (magickcore_lazy.S and
// magickcore_binding.cpp), so that the library loads and every other export
// runs on a machine without it.
#pragma once

namespace farimg {

// Whether MagickCore could be loaded (loading it on the first call). A call into
// MagickCore without it raises the delay-load failure exception, which would
// end the host: the library's own MagickCore work asks here first.
bool MagickCoreLoaded();

}  // namespace farimg
