// The default plan at a glance outside the window: the tray's tooltip and menu line, and
// desktop notifications about its 5-hour window.
export { useQuotaGlance, startQuotaGlance } from './hooks/use-quota-glance';
