#pragma once
// backlog, backloglayer and writebacklog, the backlog's var operations and its records in
// saved games.

#include <memory>

namespace velmora {

class CEngineBacklog;
class CVelmora;

// Makes the engine's backlog, registers its tags and records, connects it to backlog mode
// and hands it to the engine that owns it.
std::unique_ptr<CEngineBacklog> registerBacklogTags(CVelmora& engine);

// The groups of the family.
void registerBacklogOperations(CVelmora& engine, CEngineBacklog& backlog);
void registerBacklogRecords(CVelmora& engine, CEngineBacklog& backlog);

}  // namespace velmora
