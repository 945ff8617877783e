// The credentials link reader (M3U, get.php and stream links pasted by the user).

#include "fuzz_support.h"

#include "presentation/utils/xtream_credentials_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    const XtreamCredentialsParseResult result = parseXtreamCredentialsFromM3uUrl(fuzzText(data, size));
    (void)result;
    return 0;
}
