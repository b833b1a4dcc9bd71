// The wallet dialog the plans screen has open, if any: redeem, renew or quota refill.
import { useAppStore } from '@/stores/app-store';
import { QuotaResetDialog } from './quota-reset-dialog';
import { RedeemDialog } from './redeem-dialog';
import { RenewDialog } from './renew-dialog';

export function WalletDialogs() {
  const dialog = useAppStore((s) => s.walletDialog);
  const close = useAppStore((s) => s.closeWalletDialog);
  if (!dialog) return null;
  if (dialog.kind === 'redeem') return <RedeemDialog onClose={close} />;
  if (dialog.kind === 'renew') return <RenewDialog key={dialog.planId} planId={dialog.planId} onClose={close} />;
  return <QuotaResetDialog key={`${dialog.planId}:${dialog.quotaType}`} planId={dialog.planId} quotaType={dialog.quotaType} onClose={close} />;
}
