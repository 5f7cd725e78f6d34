// The meta-object of the interface in cluster_link.h.
#include "moc_cluster_link.cpp"
