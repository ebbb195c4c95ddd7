/*
 * Runs recorded GPU work to completion: a RenderWorkerExecution opens the worker's list, callers
 * record into it, and leaving the scope closes the list, submits it and waits. The one list and
 * fence are reused, so executions on a worker must not overlap.
 */
#include "workers/render_worker.h"

#include <cstdio>

namespace Glint {

RenderWorker::RenderWorker(strata::RenderDevice* device, std::string name, strata::RenderCommandListType type)
    : device(device), name(std::move(name)) {
    commandQueue = device->createCommandQueue(type);
    commandList = commandQueue->createCommandList();
    commandFence = device->createCommandFence();
}

RenderWorker::~RenderWorker() {
    // Released in the reverse of the order they were made, so the queue outlives the list it
    // created.
    commandFence.reset();
    commandList.reset();
    commandQueue.reset();
}

void RenderWorker::execute() {
    strata::RenderCommandList* lists[] = {commandList.get()};
    commandQueue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, commandFence.get());
}

bool RenderWorker::wait() {
    return commandQueue->waitForCommandFence(commandFence.get());
}

RenderWorkerExecution::RenderWorkerExecution(RenderWorker* worker) : worker(worker) {
    worker->commandList->begin();
}

RenderWorkerExecution::~RenderWorkerExecution() {
    worker->commandList->end();
    worker->execute();
    if (!worker->wait()) {
        std::fprintf(stderr, "Render worker \"%s\": the submission failed; its recorded work did not run.\n",
                     worker->name.c_str());
    }
}

} // namespace Glint
