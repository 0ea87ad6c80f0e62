// The message-passing layer under the Communicator: the MPI operations it
// needs, under their MPI names and argument lists. The default build links
// msg_single.cpp, a layer of exactly one participant (number 0) where sends
// go nowhere and nothing ever arrives. Defining ORVANE_MSG_MPI puts a real
// MPI runtime behind the same calls instead.
#pragma once

#ifdef ORVANE_MSG_MPI
#include <mpi.h>

typedef MPI_Status MPI_Status_t;
typedef MPI_Request MPI_Request_t;
#define MSG_COMM MPI_COMM_WORLD
#define MSG_BYTE MPI_BYTE
#define MSG_INT MPI_INT
#define MSG_ANY_SOURCE MPI_ANY_SOURCE
#define MSG_ANY_TAG MPI_ANY_TAG
#define MSG_ERRORS_RETURN MPI_ERRORS_RETURN

#else

// Status of a completed operation: source participant first, tag second.
struct MPI_Status_t {
  int MPI_SOURCE;
  int MPI_TAG;
  int MPI_ERROR;
  int count;
};
typedef int MPI_Request_t;

// Communicator and datatype handles are plain ints here, always 0.
#define MSG_COMM 0
#define MSG_BYTE 0
#define MSG_INT 0
#define MSG_ANY_SOURCE 0
#define MSG_ANY_TAG 0
#define MSG_ERRORS_RETURN 0
#define MPI_SUCCESS 0

int MPI_Init(int* argc, char*** argv);
int MPI_Finalize();
int MPI_Buffer_attach(void* buffer, int size);
int MPI_Buffer_detach(void* buffer_addr, int* size);
int MPI_Comm_size(int comm, int* size);
int MPI_Comm_rank(int comm, int* rank);
int MPI_Barrier(int comm);
int MPI_Ibsend(void* buf, int count, int datatype, int dest, int tag, int comm,
               MPI_Request_t* request);
int MPI_Isend(void* buf, int count, int datatype, int dest, int tag, int comm,
              MPI_Request_t* request);
int MPI_Irecv(void* buf, int count, int datatype, int source, int tag, int comm,
              MPI_Request_t* request);
int MPI_Wait(MPI_Request_t* request, MPI_Status_t* status);
int MPI_Test(MPI_Request_t* request, int* flag, MPI_Status_t* status);
int MPI_Iprobe(int source, int tag, int comm, int* flag, MPI_Status_t* status);
int MPI_Get_count(MPI_Status_t* status, int datatype, int* count);
int MPI_Comm_set_errhandler(int comm, int handler);
int MPI_Allgather(const void* sendbuf, int sendcount, int sendtype, void* recvbuf, int recvcount,
                  int recvtype, int comm);
int MPI_Abort(int comm, int code);

// Tests of one process watch what a send would have delivered: when set,
// called with every sent wire message and its destination.
extern void (*msg_single_sent)(const void* buf, int count, int dest);

#endif

// 1 once the process that started this participant is gone: the run is
// over, and a participant left behind must end by itself.
int MsgStarterGone();
