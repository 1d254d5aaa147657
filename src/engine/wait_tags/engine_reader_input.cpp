/*
 * Answers the reader-input questions by forwarding each one to the engine's key configuration (for
 * roles) or to its raw input (for keys), holding no state of its own.
 */
#include "engine/wait_tags/engine_reader_input.h"

#include "engine/velmora.h"

namespace velmora {

// The two role questions go to keyConfig(), which is fetched on every call rather than kept; the
// three key questions go to input().
bool CEngineReaderInput::roleTriggered(int role) { return engine_.keyConfig().roleTriggered(role); }
bool CEngineReaderInput::roleHeld(int role) { return engine_.keyConfig().roleHeld(role); }
bool CEngineReaderInput::isDecide(int key) { return engine_.input().isDecide(key); }
bool CEngineReaderInput::isPush(int key) { return engine_.input().isPush(key); }
bool CEngineReaderInput::isDownEdge(int key) { return engine_.input().isDownEdge(key); }

}  // namespace velmora
