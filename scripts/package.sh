#!/usr/bin/env bash
# Builds the Debian package of the program: a release build with the page embedded, then
# CPack's DEB generator over the same install rules as `cmake --install`. The package
# lands in build-package/ (zarvo-ai_VERSION_ARCH.deb).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DZARVO_BUILD_UI=ON -DZARVO_BUILD_TESTS=OFF "$@"
cmake --build build-package --target zarvo-ai -j"$(nproc)"
(cd build-package && cpack -G DEB)
ls build-package/*.deb
