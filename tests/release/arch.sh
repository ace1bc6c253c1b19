# What the release of one architecture is made of, sourced by release_test.sh
# and reproducible.sh with $ARCH the build's (i686 or x86_64). The values are
# the release's own facts, written down here rather than read from the build,
# so that a build that gets one of them wrong fails the test:
#   platform       the zips' platform: farimg-VERSION-PLATFORM.zip
#   width          the pointer width in bits, as CMake's version file names it
#   pe_machine     the Machine field of the PE header of each shipped binary
#   libgcc_dll     the GCC runtime DLL MagickCore imports (DWARF-2 unwinding on
#                  i686, the system's SEH tables on x86-64)
#   imp_pattern    sed pattern of an import library's __imp_ symbol, the
#                  export's name as \1, and imp_form the symbol's form (i686
#                  decorates __stdcall: __imp__Name@N)
#   dlltool_machine, lld_machine, msvc_link   the machine for llvm-dlltool and
#                  lld-link, and lld-link's options for the probe's entry point
#                  (i686 decorates it as __stdcall, and x86 needs /safeseh:no
#                  for objects GCC made)
#   exit_import    kernel32's ExitProcess as a .def names it
#   other_arch     the architecture whose projects this release must refuse
case ${ARCH:-} in
    i686)
        platform=win32 width=32 pe_machine=014c libgcc_dll=libgcc_s_dw2-1.dll
        imp_pattern='__imp__\([A-Za-z_]*\)@[0-9]*' imp_form=__imp__Name@N
        dlltool_machine=i386 lld_machine=x86 msvc_link="/entry:ProbeEntry@0 /safeseh:no"
        exit_import=ExitProcess@4 other_arch=x86_64
        ;;
    x86_64)
        platform=win64 width=64 pe_machine=8664 libgcc_dll=libgcc_s_seh-1.dll
        imp_pattern='__imp_\([A-Za-z_]*\)' imp_form=__imp_Name
        dlltool_machine=i386:x86-64 lld_machine=x64 msvc_link="/entry:ProbeEntry"
        exit_import=ExitProcess other_arch=i686
        ;;
    *)
        echo "FAIL: ARCH is i686 or x86_64, not '${ARCH:-}'"
        exit 1
        ;;
esac
package=farimg-$VERSION-$platform
