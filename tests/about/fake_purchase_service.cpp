// The meta-object of the interface in fake_purchase_service.h.
#include "moc_fake_purchase_service.cpp"
