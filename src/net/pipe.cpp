// The meta-object of the interface in pipe.h.
#include "moc_pipe.cpp"
