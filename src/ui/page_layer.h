// The Qt window stands on the page layer (src/pages) and renders it: the
// layer's models, views and words are named here as the layer names them.
#pragma once

namespace qlx::pages
{
}

namespace qlx::ui
{
using namespace qlx::pages;
}
