// The firmware update task's place in the wizard. Its steps are listed so the task
// can be chosen and left again; the steps themselves come with the firmware flow.
import type { StepItem } from '../../ui/stepper';
import type { Wizard, WizardFlow } from './frame';
import type { FwStep } from './state';

export const FW_STEPS: StepItem[] = [
  { id: 'mode', label: 'Update Mode' },
  { id: 'target', label: 'Target Selection' },
  { id: 'config', label: 'Configuration' },
  { id: 'backend-login', label: 'Backend Login' },
  { id: 'options', label: 'Update Options' },
  { id: 'components', label: 'Components' },
  { id: 'confirm', label: 'Confirmation' },
  { id: 'result', label: 'Result' },
];

export class FirmwareFlow implements WizardFlow {
  readonly task = 'fw' as const;

  constructor(private readonly w: Wizard) {}

  steps(): StepItem[] {
    return FW_STEPS;
  }

  current(): FwStep {
    return this.w.s.fwStep;
  }

  nextBlocked(): boolean {
    return true;
  }

  async next(): Promise<void> {}

  back(): boolean {
    const i = FW_STEPS.findIndex((st) => st.id === this.w.s.fwStep);
    if (i <= 0) return false;
    this.w.s.fwStep = FW_STEPS[i - 1]!.id as FwStep;
    return true;
  }

  reset(): void {}

  toTargetStep(): void {
    this.w.s.fwStep = 'target';
  }

  busy(): boolean {
    return false;
  }
}
