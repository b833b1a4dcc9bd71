// The operator's announcements: the notifications screen and the popup.
export { NotificationsScreen } from './components/notifications-screen';
export { NotificationPopup } from './components/notification-popup';
