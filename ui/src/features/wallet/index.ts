// The wallet: transactions and recharge screens, and the redeem, renew and refill dialogs.
export { TransactionsScreen } from './components/transactions-screen';
export { RechargeScreen } from './components/recharge-screen';
export { WalletDialogs } from './components/wallet-dialogs';
