// The primitive value types that the module tables share.
#include "asn_tables_common.h"

namespace qzc::asn::tables {

const Type T_INT16 = mkPrim("INTEGER", K_INT16, 2, sizeof(int16_t));
// Differs from T_INT16 in the tag alone: content past two octets is refused here too.
const Type T_ENUM = mkPrim("ENUMERATED", K_INT16, 10, sizeof(int16_t));
const Type T_INT32 = mkPrim("INTEGER", K_INT32, 2, sizeof(int32_t));
const Type T_UINT32 = mkPrim("INTEGER", K_UINT32, 2, sizeof(uint32_t));
const Type T_BOOL = mkPrim("BOOLEAN", K_BOOL, 1, sizeof(bool));
const Type T_OCTV = mkPrim("OCTET STRING", K_OCTV, 4, sizeof(octstgv));
// At -1 the reader matches no identifier and the writer adds none, so the tag has to come from the
// component, as with IMPL.
const Type T_STRV = mkPrim("string", K_STRV, -1, sizeof(char*));
const Type T_OID = mkPrim("OBJECT IDENTIFIER", K_OID, 6, sizeof(objid));
const Type T_REAL = mkPrim("REAL", K_REAL, 9, sizeof(double));
// Shares tag 9 with T_REAL but keeps the content octets unconverted, so they are written back
// exactly as read.
const Type T_REALOCTS = mkPrim("REAL", K_REALOCTS, 9, sizeof(octstgv));
const Type T_BITS = mkPrim("BIT STRING", K_BITS, 3, sizeof(bits));
const Type T_UTC = mkPrim("UTCTime", K_UTC, 23, sizeof(atime));
const Type T_GEN = mkPrim("GeneralizedTime", K_GEN, 24, sizeof(atime));
const Type T_EXT = mkPrim("EXTERNAL", K_EXT, 8, sizeof(ext_type));
// The value keeps its own identifier and length, and its pointer runs into the input buffer, which
// must outlive the record.
const Type T_ANY = mkPrim("ANY", K_ANY, -1, sizeof(any_type));
const Type T_NULL = mkPrim("NULL", K_NULL, 5, 0);
// The cap must match the array in octstgN: getocts fills up to that many octets.
const Type T_OCTS4 = mkPrim("OCTET STRING", K_OCTS, 4, sizeof(octstgN<4>), 4);
const Type T_OCTS16 = mkPrim("OCTET STRING", K_OCTS, 4, sizeof(octstgN<16>), 16);
const Type T_OCTS32 = mkPrim("OCTET STRING", K_OCTS, 4, sizeof(octstgN<32>), 32);
const Type T_OCTS512 = mkPrim("OCTET STRING", K_OCTS, 4, sizeof(octstgN<512>), 512);
const Type T_RAWINT8 = mkPrim("INTEGER", K_RAWINT, 2, sizeof(octstgN<8>), 8);
const Type T_RAWINT16 = mkPrim("INTEGER", K_RAWINT, 2, sizeof(octstgN<16>), 16);

}  // namespace qzc::asn::tables
