#!/usr/bin/python3
"""Writes the mDNS answer fixtures of the Cast discovery tests.

The answers are built with dnspython (Debian: python3-dnspython), an
implementation independent of ours, so that our reader is checked against
packets it did not write itself. Run once from this folder; the .bin files
are committed.
"""
import dns.flags
import dns.message
import dns.name
import dns.rdata
import dns.rdataclass
import dns.rdatatype
import dns.rrset
from dns.rdtypes.ANY.TXT import TXT

IN = dns.rdataclass.IN
SERVICE = "_googlecast._tcp.local."


def rrset(name, rdtype, *rdatas, ttl=120):
    owner = name if isinstance(name, dns.name.Name) else dns.name.from_text(name)
    result = dns.rrset.RRset(owner, IN, rdtype)
    for rdata in rdatas:
        result.add(rdata, ttl)
    return result


def rdata(rdtype, text):
    return dns.rdata.from_text(IN, rdtype, text)


def txt(*strings):
    return TXT(IN, dns.rdatatype.TXT, [s.encode("utf-8") if isinstance(s, str) else s for s in strings])


def response():
    message = dns.message.Message(id=0)
    message.flags = dns.flags.QR | dns.flags.AA
    return message


def write(name, message_or_bytes):
    data = message_or_bytes if isinstance(message_or_bytes, bytes) else message_or_bytes.to_wire()
    with open(name, "wb") as out:
        out.write(data)


# A full answer: PTR in the answers, TXT, SRV and A as additional records, all
# names compressed against each other.
instance = "Chromecast-Ultra-4f1c._googlecast._tcp.local."
living = response()
living.answer.append(rrset(SERVICE, dns.rdatatype.PTR, rdata(dns.rdatatype.PTR, instance)))
living.additional.append(rrset(instance, dns.rdatatype.TXT,
                               txt("id=4f1c9a0b", "cd=ABCDEF", "md=Chromecast Ultra", "fn=Living Room", "ca=4101")))
living.additional.append(rrset(instance, dns.rdatatype.SRV, rdata(dns.rdatatype.SRV, "0 0 8009 4f1c9a0b.local.")))
living.additional.append(rrset("4f1c9a0b.local.", dns.rdatatype.A, rdata(dns.rdatatype.A, "192.168.1.20")))
write("living_room.bin", living)

# The same answer with the question echoed back, as some responders do.
asked = response()
asked.question.append(rrset(SERVICE, dns.rdatatype.PTR))
for section in ("answer", "additional"):
    getattr(asked, section).extend(getattr(living, section))
write("living_room_with_question.bin", asked)


# 64 and 65 records: one PTR plus A records of distinct names.
def many(count):
    message = response()
    message.answer.append(rrset(SERVICE, dns.rdatatype.PTR, rdata(dns.rdatatype.PTR, "Many._googlecast._tcp.local.")))
    for i in range(count - 1):
        message.additional.append(rrset(f"host{i}.local.", dns.rdatatype.A, rdata(dns.rdatatype.A, f"10.0.0.{i + 1}")))
    return message


write("records_64.bin", many(64))
write("records_65.bin", many(65))

# TXT strings with an empty key, no "=", a value holding "=" and a repeated key;
# the service name in mixed case.
odd = response()
odd.answer.append(rrset("_GoogleCast._TCP.local.", dns.rdatatype.PTR,
                        rdata(dns.rdatatype.PTR, "Kitchen-77._googlecast._tcp.local.")))
odd.additional.append(rrset("Kitchen-77._googlecast._tcp.local.", dns.rdatatype.TXT,
                            txt("=x", "fn=Old name", "novalue", "md=Nest=Hub", "fn=Kitchen", "")))
write("txt_odd.bin", odd)

# Another service's answer: no Cast PTR and no "fn".
other = response()
other.answer.append(rrset("_airplay._tcp.local.", dns.rdatatype.PTR,
                          rdata(dns.rdatatype.PTR, "Speaker._airplay._tcp.local.")))
other.additional.append(rrset("Speaker._airplay._tcp.local.", dns.rdatatype.TXT, txt("model=AudioAccessory", "md=x")))
write("other_service.bin", other)

# "fn" without any PTR: still a Cast answer, keyed by the SRV target.
fn_only = response()
fn_only.answer.append(rrset("Bedroom._googlecast._tcp.local.", dns.rdatatype.TXT, txt("fn=Bedroom TV")))
fn_only.answer.append(rrset("Bedroom._googlecast._tcp.local.", dns.rdatatype.SRV,
                            rdata(dns.rdatatype.SRV, "0 0 8443 bedroom-tv.local.")))
write("fn_without_ptr.bin", fn_only)

# Two answers of one device without a TXT "id": they merge by instance name,
# the later one winning. The instance name carries a raw UTF-8 label.
den = dns.name.Name([b"K\xc3\xbcche-1234", b"_googlecast", b"_tcp", b"local", b""])
for index, (model, address) in enumerate((("Chromecast", "192.168.1.30"), ("Google TV", "192.168.1.31"))):
    message = response()
    message.answer.append(rrset(SERVICE, dns.rdatatype.PTR, dns.rdtypes.ANY.PTR.PTR(IN, dns.rdatatype.PTR, den)))
    message.additional.append(rrset(den, dns.rdatatype.TXT, txt(f"md={model}")))
    message.additional.append(rrset("kueche.local.", dns.rdatatype.A, rdata(dns.rdatatype.A, address)))
    write(f"no_id_{index + 1}.bin", message)

# A compression loop: the PTR's target points at itself. dnspython cannot write
# one, so the last two bytes of a written answer are patched into a pointer to
# their own offset.
looped = response()
looped.answer.append(rrset(SERVICE, dns.rdatatype.PTR, rdata(dns.rdatatype.PTR, "x.")))
wire = bytearray(looped.to_wire())
# The PTR data is the name "x." = 01 78 00 at the very end; replace it by a
# pointer to its own position and keep the data length at 3 with a pad byte.
start = len(wire) - 3
wire[start:] = bytes([0xC0 | (start >> 8), start & 0xFF, 0])
write("pointer_loop.bin", bytes(wire))
