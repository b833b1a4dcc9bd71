// The client centre's dialogs as the frame mounts them: the launch dialog, the Codex preview
// opened from it, and the image-plan dialog; plus the detection at start-up.
import { useCallback, useState } from 'react';
import { useAppStore } from '@/stores/app-store';
import { useStartupDetection } from '../hooks/use-startup-detection';
import { CodexPreviewDialog } from './codex-preview-dialog';
import { ImagePlanDialog } from './image-plan-dialog';
import { LaunchDialog } from './launch-dialog';

export function ClientDialogs() {
  useStartupDetection();
  const [previewOpen, setPreviewOpen] = useState(false);
  const closeLaunchModal = useAppStore((s) => s.closeLaunchModal);

  const openPlanKey = useCallback(
    (_planId: string | undefined) => {
      setPreviewOpen(false);
      closeLaunchModal();
    },
    [closeLaunchModal],
  );

  return (
    <>
      <LaunchDialog onOpenPreview={() => setPreviewOpen(true)} onOpenPlanKey={openPlanKey} />
      <CodexPreviewDialog open={previewOpen} onClose={() => setPreviewOpen(false)} onOpenPlanKey={openPlanKey} />
      <ImagePlanDialog />
    </>
  );
}
