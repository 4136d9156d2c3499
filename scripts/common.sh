# shellcheck shell=bash
# All of the scripts' libraries at once, for a script that uses most of
# them; a script may source only those it needs from scripts/lib instead.
# shellcheck source=scripts/lib/core.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/core.sh"
# shellcheck source=scripts/lib/apt.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/apt.sh"
# shellcheck source=scripts/lib/packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/packages.sh"
# shellcheck source=scripts/lib/build.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/build.sh"
# shellcheck source=scripts/lib/display.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/display.sh"
