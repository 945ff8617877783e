// The credential mask: any text, and masking twice gives what masking once gave.

#include "fuzz_support.h"

#include "platform/log/credential_mask.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    const QString text = fuzzText(data, size);
    const QString once = maskCredentials(text);
    const QString twice = maskCredentials(once);
    if (once != twice) {
        std::fprintf(stderr, "masking again changed the text:\n%s\n%s\n", qPrintable(once), qPrintable(twice));
        std::abort();
    }
    return 0;
}
