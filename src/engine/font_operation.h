#pragma once
// The var operation get_font (the installed font families) and the font log's way into
// the engine log.

namespace velmora {

class CVelmora;

void registerFontOperation(CVelmora& engine);

}  // namespace velmora
