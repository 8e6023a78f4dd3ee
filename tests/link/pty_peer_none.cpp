// Where there are no pseudo-terminals the tests run over in-process lines.
#include "line_peer.h"

namespace qlx::test
{

std::unique_ptr<ILinePeer> MakePtyPeer()
{
    return nullptr;
}

} // namespace qlx::test
