// One model page as a picture of its own: drawn from a copy of the page's
// model on a 32-bit surface that holds the whole page (or a given size), and
// written as PNG or BMP. The viewer's Copy and Export Page and zorvel-cli's
// page command all go through here, so they give the same pixels.
#pragma once

#include <memory>
#include <string>

class CHMMLook;
class CDIBSurface;
struct CDifferencePage;
struct CPageSettings;

enum class EPageFormat { Png, Bmp };

// Largest side of a surface; larger pages need a given size.
constexpr int kMaxPageSide = 32767;

// Keeps its surface, painter and analysis state from page to page, so a page
// of the same size as the last one reuses its surface. One per thread.
class CPageRenderer {
public:
    CPageRenderer();
    ~CPageRenderer();
    CPageRenderer(const CPageRenderer&) = delete;
    CPageRenderer& operator=(const CPageRenderer&) = delete;

    // Draws the page of model index of source (read only: its vector size,
    // ranges, variance floor and grid size, and that model alone, are
    // copied) with settings (their m_selModel is not used) on a width x
    // height surface, 0 x 0 for the whole page. The surface, valid until the next call; nullptr when it
    // cannot be made, with the reason in *error ("a W x H page cannot be
    // made"). The analysis' invalid-argument error passes. With a
    // difference, the page of B minus A as the view draws it (its m_lookA
    // is not used: the renderer keeps a look of its own for A's model).
    CDIBSurface* Draw(const CHMMLook& source, int index, const CPageSettings& settings,
                            int width, int height, std::string* error,
                            const CDifferencePage* difference = nullptr);

    // Draw, then writes the page to path in format. An empty string on
    // success, else why it failed ("cannot write PATH", or Draw's reason).
    std::string Write(const CHMMLook& source, int index, const CPageSettings& settings, int width,
                      int height, EPageFormat format, const std::string& path,
                      const CDifferencePage* difference = nullptr);

    // Threads that compute a page's grids (0: every core; see
    // CHMMLook::m_gridThreads).
    void SetGridThreads(int threads);

    // Why the last page drawn shows no images (its grids were refused); empty
    // when it shows them.
    std::string Refusal() const;

private:
    struct CState;
    std::unique_ptr<CState> m_state;
};

// Writes surface to path as PNG or BMP; false when the file cannot be
// created or written.
bool WritePageFile(CDIBSurface& surface, EPageFormat format, const std::string& path);
