// completion: the shell's completion script, made from the command table.
#include "cli/Commands.h"
#include "cli/Runner.h"
#include "cli/Words.h"

namespace Cli::Run {

int completion(Runner &r)
{
    put(r.io.out, completionScript(r.o.args.first()));
    return Done;
}

} // namespace Cli::Run
