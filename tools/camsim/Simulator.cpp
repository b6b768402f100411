/*
 * Chooses the simulator class for a model name and runs one session with it. The store, model,
 * trace, pty and line are built in that order, the slave path is announced, and the model then
 * serves the line until it returns or Stopped is thrown. Both endings give exit code 0; a
 * std::exception becomes a message on stderr and code 1.
 */
#include "Simulator.h"

#include "Line.h"
#include "PtyPair.h"
#include "Trace.h"
#include "kodak/Dc120Sim.h"
#include "kodak/Dc210Sim.h"
#include "kodak/Dc25Sim.h"
#include "quill/QuillSim.h"

#include <cstdio>
#include <exception>
#include <iostream>

namespace camsim {

std::unique_ptr<CameraModel> makeModel(const std::string& model, ImageStore& store,
                                       const Faults& faults) {
    if (model == "dc210")
        return std::make_unique<Dc210Sim>(store, faults);
    if (model == "dc120")
        return std::make_unique<Dc120Sim>(store, faults);
    if (model == "dc25")
        return std::make_unique<Dc25Sim>(store, faults);
    if (isQuillModel(model))
        return std::make_unique<QuillSim>(model, store, faults);
    return nullptr;
}

int runSimulator(const Options& options, int stopFd) {
    try {
        // Declared before the model, which is handed a reference to it: locals are destroyed in
        // reverse order, so the store outlives the model.
        ImageStore store = options.imagesDir.empty() ? ImageStore::samples(options.model)
                                                     : ImageStore::fromDirectory(options.imagesDir);
        // The name must be one that parseOptions accepts, since makeModel returns null for others
        // and the model is dereferenced below.
        auto model = makeModel(options.model, store, options.faults);
        std::unique_ptr<Trace> trace;
        if (!options.tracePath.empty())
            trace = std::make_unique<Trace>(options.tracePath);
        PtyPair pty;
        if (!options.linkPath.empty())
            pty.makeLink(options.linkPath);

        Line line(pty, stopFd, {options.pace, options.checkLine, options.faults.silentAfterBytes},
                  trace.get());
        // Must precede serve(): byte times are worked out from this, and the line starts at 10
        // bits.
        line.setBitsPerByte(model->bitsPerByte());

        std::printf("%s\n", pty.slavePath().c_str());
        // Output to a pipe is held in a buffer, so a program waiting for the path would see
        // nothing without the flush. The link, if asked for, already exists by now.
        std::fflush(stdout);
        std::cerr << "camsim: " << model->displayName() << " on " << pty.slavePath() << ", "
                  << store.card.size() << " pictures on the card, " << store.memory.size()
                  << " in memory\n";
        // Stopped does not derive from std::exception, so the outer handler would not catch it.
        try {
            model->serve(line);
        } catch (const Stopped&) {
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "camsim: " << e.what() << "\n";
        return 1;
    }
}

} // namespace camsim
