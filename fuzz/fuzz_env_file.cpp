// The ".env" reader.

#include "fuzz_support.h"

#include "platform/env/env_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    // There is no try block here: an exception from the parser ends the run as a finding.
    const auto values = EnvFile::parse(fuzzText(data, size));
    (void)values;
    return 0;
}
