// A page's controls following the page's size, as the Qt window's layouts do:
// the panes (log panes, the results list) take the room the window gains,
// the fields along the width stretch and the buttons at the right move with
// the right edge; everything else stays where the dialog template put it.
// The template's places are the page's smallest layout: nothing shrinks
// below them, so nothing is ever cut off.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <vector>

namespace qlx::win
{

class CPageLayout
{
public:
    // How a control follows the page: its right edge with the page's right
    // edge (kWider), both edges (kRight), its bottom edge with the page's
    // bottom (kTaller), or both (kDown).
    enum EFollow : unsigned { kWider = 1, kRight = 2, kTaller = 4, kDown = 8 };
    struct SFollow {
        int id;
        unsigned follow;
    };

    // Takes the places the template gave the page's controls. `pane`: the
    // control that grows downwards, and may give up all its height but
    // `paneMinDlu` dialog units when the window is short.
    void Capture(HWND page, std::initializer_list<SFollow> follows, int pane, int paneMinDlu);
    // Lays the controls out for a page `width` × `height` pixels.
    void Apply(int width, int height) const;
    // The smallest page, in pixels, that shows every control whole.
    SIZE Minimum() const { return m_minimum; }

private:
    struct SItem {
        HWND control;
        RECT place;
        unsigned follow;
    };
    std::vector<SItem> m_items;
    SIZE m_base{};    // the template's page, as far as its controls and margin reach
    SIZE m_minimum{}; // m_base with the pane at its smallest
};

} // namespace qlx::win
