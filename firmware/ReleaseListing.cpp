#include "firmware/ReleaseListing.h"
#include "core/OutsideJson.h"

std::optional<ReleaseListing> ReleaseListing::parse (const void* data, size_t numBytes)
{
    const auto document = OutsideJson::parseObject (data, numBytes, (size_t) maxSize,
                                                    { maxNestingDepth, maxNumberDigits, maxNumberDigits });

    if (! document.has_value())
        return {};

    auto* object = document->getDynamicObject();

    if (! object->hasProperty ("tag_name") || ! object->hasProperty ("assets"))
        return {};

    ReleaseListing listing;
    listing.tagName = object->getProperty ("tag_name").toString();

    if (auto* assets = object->getProperty ("assets").getArray())
    {
        for (auto& asset : *assets)
        {
            const auto name = asset["name"].toString();

            if (name.endsWithIgnoreCase (".hex") || name.endsWithIgnoreCase (".bin"))
            {
                listing.assetName = name;
                listing.downloadUrl = asset["browser_download_url"].toString();
                break;
            }
        }
    }

    return listing;
}
