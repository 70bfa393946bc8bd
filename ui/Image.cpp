/*
 * Loads named images from the image pack and shares one platform proxy among all Images of the
 * same name. The cache maps each name to the list of Images using it. The first Image creates the
 * proxy, later ones copy its bounds and alpha flag, and the last one destroyed frees the proxy,
 * the list and the cache entry.
 */
#include "ui/Image.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include "ui/ImagePack.h"
#include "ui/ImageProxy.h"

namespace Brevane {

namespace {

// Keys own their text: a name passed in may not outlive the Image made from it.
typedef std::map<std::string, std::vector<Image*>*> ImageCache;

ImageCache& cache()
{
    static ImageCache images;
    return images;
}

}

// Reads the size straight from the pack without making a proxy or touching the cache; throws for
// an unknown name.
Rect imageBounds(const std::string& name)
{
    ImagePackEntry entry;
    if (!findImagePackEntry(imagePackData(), imagePackSize(), name, entry))
        throw std::runtime_error("Unable to load image");
    return makeRect(0, 0, static_cast<float>(entry.width), static_cast<float>(entry.height));
}

size_t imageCacheSize() { return cache().size(); }

Image::Image(const char* name) : m_shares(nullptr), m_proxy(nullptr), m_has_alpha(false)
{
    // A null name is looked up as the empty string.
    load(name ? std::string(name) : std::string());
}

Image::Image(const std::string& name) : m_shares(nullptr), m_proxy(nullptr), m_has_alpha(false)
{
    load(name);
}

void Image::load(const std::string& name)
{
    ImageCache& images = cache();
    auto found = images.find(name);
    if (found != images.end()) {
        std::vector<Image*>* shares = found->second;
        ImageProxy* proxy = shares->front()->m_proxy;
        shares->push_back(this);
        m_shares = shares;
        m_proxy = proxy;
        m_bounds = proxy->bounds();
        m_has_alpha = proxy->hasAlpha();
        return;
    }

    ImagePackEntry entry;
    if (!findImagePackEntry(imagePackData(), imagePackSize(), name, entry))
        throw std::runtime_error("Unable to load image");
    std::unique_ptr<ImageProxy> proxy(newImageProxy(entry.pixels, entry.width, entry.height, entry.hasAlpha));
    if (!proxy)
        throw std::runtime_error("Unable to load image");
    // The cache gets the entry only after the proxy exists, so a throw leaves the cache unchanged.
    // The unique_ptrs free the proxy and list if emplace throws.
    auto shares = std::make_unique<std::vector<Image*>>(1, this);
    images.emplace(name, shares.get());
    m_shares = shares.release();
    m_proxy = proxy.release();
    m_bounds = m_proxy->bounds();
    m_has_alpha = m_proxy->hasAlpha();
}

Image::~Image()
{
    std::vector<Image*>& shares = *m_shares;
    // Deletes the proxy only when this is the last sharer, before this Image removes itself from
    // the list.
    if (shares.size() == 1)
        delete m_proxy;
    shares.erase(std::find(shares.begin(), shares.end(), this));
    if (!shares.empty())
        return;
    ImageCache& images = cache();
    // The entry is found by list pointer, since the Image keeps no copy of its name.
    for (auto it = images.begin(); it != images.end(); ++it)
        if (it->second == m_shares) {
            images.erase(it);
            break;
        }
    delete m_shares;
}

}
