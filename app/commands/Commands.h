// Every command of `mirrorshot`, in the order the help lists them.
#pragma once

#include "app/CommandTable.h"

namespace app {

CommandTable AllCommands();

}  // namespace app
