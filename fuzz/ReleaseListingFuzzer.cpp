// Feeds arbitrary answers to the release checker's reading of a latest-release listing: nothing may crash
// it (deep nesting, broken UTF-8, truncated JSON), and an asset it picks must be a firmware file.

#include "firmware/ReleaseListing.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto listing = ReleaseListing::parse (data, size))
        if (listing->assetName.isNotEmpty()
             && ! (listing->assetName.endsWithIgnoreCase (".hex") || listing->assetName.endsWithIgnoreCase (".bin")))
            std::abort();

    return 0;
}
