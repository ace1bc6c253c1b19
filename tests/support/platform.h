// What the tests must know about the platform they run on.
#pragma once

namespace farimg_test {

// True under Wine (its ntdll exports wine_get_version). Tests use it only to
// write down where Wine's result differs from Windows', never to accept a
// wrong result as right.
bool RunningOnWine();

}  // namespace farimg_test
