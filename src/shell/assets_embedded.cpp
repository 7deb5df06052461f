// The asset table built into the executable (kept apart so tests can link the resolver alone).
#include "shell/assets.hpp"

namespace tlw::shell {

AssetTable AssetTable::embedded() { return AssetTable({kEmbeddedAssets, kEmbeddedAssetCount}); }

}  // namespace tlw::shell
