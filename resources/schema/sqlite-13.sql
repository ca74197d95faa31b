-- The verification link a blockchain invoice's code holds, kept with its
-- claim; a revoked claim keeps it.
alter table FpClaimInfo add column link varchar;

alter table FpRevoked add column link varchar;
