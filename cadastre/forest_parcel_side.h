// The cadastre's side of the forest's parcel links: installed when the cadastre classes are
// registered.
#pragma once

namespace kuv {

void InstallForestParcelSide();

} // namespace kuv
