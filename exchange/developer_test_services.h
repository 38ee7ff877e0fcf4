// What the developer test window tries of the data exchange tools and of the colour palette.
#pragma once

namespace kuv {

// Fills the developer test window's services: the XML escaping of TXMLTool
// and the palette timing.
void InstallDeveloperTestServices();

} // namespace kuv
