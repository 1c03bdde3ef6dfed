#pragma once

namespace vel {

// A scaling's fresh result, made by its form that writes into a kept image.
template<class Image>
Image fresh_scaled(const Image& source, void (Image::*into)(Image&, int, int) const, int w, int h)
{
    Image result;
    (source.*into)(result, w, h);
    return result;
}

} // namespace vel
