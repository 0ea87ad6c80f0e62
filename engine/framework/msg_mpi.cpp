// With a real MPI runtime the message-layer operations come from its
// library (msg_layer.h includes <mpi.h> in that build); nothing to add here.
