#include "controls.h"

namespace sim {

void register_controls() {
    register_board_controls();
}

}  // namespace sim
