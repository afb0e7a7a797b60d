#pragma once

#include <QIcon>

namespace morvane {

// The small icon of a LAN list row for a state number: 0 networking off, 1 on line, 2 starting
// up, 3 searching for another computer, 4 moving a file, 5 on line and sharing. Any other
// number draws as 0.
QIcon lanStateIcon(int state);

}  // namespace morvane
