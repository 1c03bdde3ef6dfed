#pragma once

struct FIBITMAP;

namespace vel {

// 32-bit FreeImage bitmaps whose pixel memory the toolkit holds. FreeImage
// clears every bitmap it allocates, on the calling thread; a result whose
// bands write every pixel is better left uncleared, so that each page is
// first touched by the band that fills it. Such bitmaps must be given back
// with unload() (FreeImage_Unload alone would keep their pixels). Thread-safe.
class freeimage_pixel_memory
{
public:
    // A w by h bitmap of 32-bit pixels in the working layout (B, G, R, A),
    // rows w * 4 bytes apart, contents undefined; null when it cannot be had.
    static FIBITMAP* allocate_uncleared(int w, int h);
    // Maps the pages of a bitmap allocated here now, keeping what they hold: run
    // beside the thread that fills them, it takes that thread's page faults.
    // Does nothing where the system cannot.
    static void map_pages(FIBITMAP* bitmap);
    // Unloads any bitmap (null too), freeing its pixels when they are held here.
    static void unload(FIBITMAP* bitmap);
    // What FreeImage_Clone gives (pixels, profile, metadata, resolution,
    // thumbnail, background), for a 32-bit bitmap in pixel memory held here,
    // the rows copied in bands: no clearing first, and each band touches its
    // own new pages. Other bitmaps are cloned by FreeImage. Null on failure.
    static FIBITMAP* clone(FIBITMAP* bitmap);
    // Copies the pixels of one bitmap into another of the same layout, in bands.
    static void copy_pixels(FIBITMAP* from, FIBITMAP* to);
    // Bitmaps whose pixels are held here now, for tests.
    static int held_count();
};

} // namespace vel
