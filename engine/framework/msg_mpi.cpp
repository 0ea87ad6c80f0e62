// With a real MPI runtime the message-layer operations come from its
// library (msg_layer.h includes <mpi.h> in that build). What is left here is
// this participant's watch on the process that started it (mpirun, or the
// daemon on a remote host): once that is gone, nobody will end this one.
#include <unistd.h>

#include "msg_layer.h"

namespace {
const pid_t kStarter = getppid();
}

int MsgStarterGone() { return getppid() != kStarter ? 1 : 0; }
