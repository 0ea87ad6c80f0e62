// The message layer of a single participant: this process is number 0 of 1,
// sends complete at once without delivering anything, nothing arrives.
#include <cstdlib>
#include <cstring>

#include "msg_layer.h"

int MPI_Init(int*, char***) { return 0; }
int MPI_Finalize() { return 0; }
int MPI_Buffer_attach(void*, int) { return 0; }
int MPI_Buffer_detach(void* buffer_addr, int* size) {
  // As in MPI, the argument is the address of the caller's pointer, passed as void*. The caller
  // gets null, so it has to free the memory through its own copy of the pointer.
  if (buffer_addr) *static_cast<void**>(buffer_addr) = nullptr;
  if (size) *size = 0;
  return 0;
}
int MPI_Comm_size(int, int* size) {
  *size = 1;
  return 0;
}
int MPI_Comm_rank(int, int* rank) {
  *rank = 0;
  return 0;
}
int MPI_Barrier(int) { return 0; }
void (*msg_single_sent)(const void* buf, int count, int dest) = nullptr;

int MPI_Ibsend(void* buf, int count, int, int dest, int, int, MPI_Request_t* request) {
  // The hook runs before the send returns, while the caller's buffer still holds this message.
  if (msg_single_sent) msg_single_sent(buf, count, dest);
  if (request) *request = 0;
  return 0;
}
int MPI_Isend(void*, int, int, int, int, int, MPI_Request_t* request) {
  if (request) *request = 0;
  return 0;
}
int MPI_Irecv(void*, int, int, int, int, int, MPI_Request_t* request) {
  if (request) *request = 0;
  return 0;
}
int MPI_Wait(MPI_Request_t*, MPI_Status_t*) { return 0; }
// Reporting completion at once means that Communicator::Send never enters its waiting loop. The
// status is left as it was.
int MPI_Test(MPI_Request_t*, int* flag, MPI_Status_t*) {
  *flag = 1;
  return 0;
}
// Finding nothing ends the loop in HiddenRecv at its first probe.
int MPI_Iprobe(int, int, int, int* flag, MPI_Status_t*) {
  *flag = 0;
  return 0;
}
int MPI_Get_count(MPI_Status_t* status, int, int* count) {
  *count = status ? status->count : 0;
  return 0;
}
int MPI_Comm_set_errhandler(int, int) { return 0; }
int MPI_Allgather(const void* sendbuf, int sendcount, int, void* recvbuf, int, int, int) {
  // Gathering from one participant is copying its own block. The count is taken as bytes, since
  // the datatype handles are all 0.
  std::memmove(recvbuf, sendbuf, size_t(sendcount));
  return 0;
}
// Does not return; exit still runs the handlers registered with atexit.
int MPI_Abort(int, int code) { std::exit(code); }
// The only participant is the program itself.
int MsgStarterGone() { return 0; }
